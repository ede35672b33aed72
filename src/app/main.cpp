// Entry point; the wiring in src/app builds the app.
int main() { return 0; }

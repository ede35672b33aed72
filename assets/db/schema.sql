-- The progress database "db/brimo.idf" as it ships: the learner record and the score rows.
-- The app only reads USERS: miraty-provision writes its one row (the learner id is text, so it keeps
-- letters and leading zeros). TESTS only grows, one row per completed exercise. Rows keep their
-- rowid order, which tells the most recent score of a test id. user_version is the schema version:
-- the app brings an older working copy up to it with the steps of src/progress/schema_steps.cpp, and
-- a change to this file is a new step there.
PRAGMA user_version = 1;
CREATE TABLE USERS (
    id TEXT NOT NULL,
    name TEXT,
    banner TEXT
);

CREATE TABLE TESTS (
    TestID TEXT NOT NULL,
    ID TEXT,
    Score TEXT,
    Date TEXT
);

CREATE INDEX TESTS_by_TestID ON TESTS (TestID);

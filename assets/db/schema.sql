-- The progress database "db/brimo.idf" as it ships: the learner record and the score rows.
-- USERS is read only; TESTS only grows, one row per completed exercise. Rows keep their rowid
-- order, which tells the most recent score of a test id.
CREATE TABLE USERS (
    id INTEGER PRIMARY KEY,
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

#pragma once
// The report service's schema, as numbered steps. A database records the steps it has in
// schema_steps(version); opening applies the missing ones in order, each in its own
// transaction. Steps are only ever added at the end: a released step never changes.
#include <array>

namespace miraty::reportserver {

struct SchemaStep {
    int version;
    const char* sqlite;
    const char* postgres;
};

inline constexpr std::array<SchemaStep, 3> kSchemaSteps = {{
    {1,
     "CREATE TABLE report_cards ("
     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
     " learner_id TEXT NOT NULL,"
     " received TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now')),"
     " grade TEXT NOT NULL,"
     " report_values TEXT NOT NULL,"
     " sender TEXT NOT NULL);"
     "CREATE INDEX report_cards_by_learner ON report_cards (learner_id, seq);",
     "CREATE TABLE report_cards ("
     " seq bigserial PRIMARY KEY,"
     " learner_id text NOT NULL,"
     " received timestamptz NOT NULL DEFAULT now(),"
     " grade text NOT NULL,"
     " report_values text NOT NULL,"
     " sender text NOT NULL);"
     "CREATE INDEX report_cards_by_learner ON report_cards (learner_id, seq);"},
    {2, "CREATE TABLE teacher_sessions (token_hash TEXT PRIMARY KEY, expires INTEGER NOT NULL);",
     "CREATE TABLE teacher_sessions (token_hash text PRIMARY KEY, expires bigint NOT NULL);"},
    {3,
     "CREATE TABLE roster (learner_id TEXT PRIMARY KEY, name TEXT NOT NULL,"
     " class_name TEXT NOT NULL);"
     "CREATE INDEX roster_by_class ON roster (class_name);",
     "CREATE TABLE roster (learner_id text PRIMARY KEY, name text NOT NULL,"
     " class_name text NOT NULL);"
     "CREATE INDEX roster_by_class ON roster (class_name);"},
}};

inline constexpr int kSchemaVersion = kSchemaSteps.back().version;

}  // namespace miraty::reportserver

#pragma once

namespace corvina {

// Makes the MySQL helper and dictionary reachable by their qualified names
// ("UMysqlDBHelper.TMysqlDBHelper", "UMysqlDBDictionary.TMysqlDBDictionary") and lets the
// database factories give a connection to a dictionary and create the SQL executor. Called once
// at start-up, before any factory is built.
void RegisterMysqlDbClasses();

}  // namespace corvina

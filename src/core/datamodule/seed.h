#pragma once
// The rows a new database starts with: the settings record, the further settings, the two
// payment methods the program relies on, and the tree of predefined reports.

namespace engine {
class Database;
}

namespace core {

// Adds what is missing and leaves what is there: running it again changes nothing.
void seedDatabase(engine::Database &db);

} // namespace core

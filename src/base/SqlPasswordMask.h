#pragma once

#include <string>

namespace corvina {

// Replaces by asterisks every literal that follows a password keyword before SQL text (a script,
// or a server message that quotes one) is written to a log: a word ending in "password"
// (PASSWORD('x'), MASTER_PASSWORD = 'x', SET PASSWORD FOR u = 'x') and the BY, AS, USING and
// REPLACE of an IDENTIFIED clause (IDENTIFIED WITH plugin BY 'x', IDENTIFIED VIA plugin USING
// PASSWORD('x')). Comments, "=", "(" and character-set introducers between keyword and literal
// are passed over. Keywords are found anywhere, inside quoted text too, since a server message
// puts the statement it quotes in quotes.
std::string MaskSqlPasswords(const std::string& sql);

}  // namespace corvina

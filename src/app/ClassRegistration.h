#pragma once

namespace corvina {

// Makes the classes that are created by qualified name reachable (TRttiUtil). Called once at
// start-up, before the application object is built; calling again does no harm.
void RegisterStartupClasses();

// The MySQL classes: the database layer's logon option, logon form, table creator, helper and
// dictionary, then the writer and the date format parser.
void RegisterMysqlClasses();

// The text import's session classes named by TPelloraSessionObjectFactory and the kind classes
// of TConvertSessionObjectFactory (set options, controllers, packages, item map options).
void RegisterPelloraClasses();

}  // namespace corvina

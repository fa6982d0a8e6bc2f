-- Needs the SQLite Lib2 script library.
use AppleScript version "2.4"
use script "SQLite Lib2"
use scripting additions

set theDatabase to make new database with properties {file:missing value}
theDatabase's openDatabase()
set theRows to theDatabase's query:"select 'Ombrecht'"
theDatabase's closeDatabase()
return theRows

-- Needs the Myriad Tables library and someone to close its table.
use AppleScript version "2.4"
use script "Myriad Tables Lib"
use scripting additions

set theTable to make new table with data {{"Ombrecht", 1}, {"Vantrel", 2}} column headings {"Name", "Number"}
display table theTable
return "Table closed"

-- Writes, reads back and removes a file through Foundation.
use framework "Foundation"
use scripting additions

set expectedText to "Foundation file IO OK"
set folderPath to current application's NSTemporaryDirectory() as text
set filePath to folderPath & "OmbrechtFoundationFileIO-" & (random number from 100000 to 999999) & ".txt"
set contentString to current application's NSString's stringWithString:expectedText
set didWrite to contentString's writeToFile:filePath atomically:true encoding:(current application's NSUTF8StringEncoding) |error|:(missing value)
if not (didWrite as boolean) then error "The test file could not be written."
set readBack to current application's NSString's stringWithContentsOfFile:filePath encoding:(current application's NSUTF8StringEncoding) |error|:(missing value)
set fileManager to current application's NSFileManager's defaultManager()
fileManager's removeItemAtPath:filePath |error|:(missing value)
if readBack is missing value then error "The test file could not be read."
if (readBack as text) is not expectedText then error "The test file read back differently."
return readBack as text

-- Needs the BridgePlus script library.
use AppleScript version "2.4"
use framework "Foundation"
use script "BridgePlus"

load framework
return (current application's SMSForder's subarraysFrom:{1, 2, 3, 4} groupedBy:2 |error|:(missing value)) as list

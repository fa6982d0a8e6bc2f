-- AppKit through the bridge: the system font size works without a display.
use framework "AppKit"
use scripting additions

return (current application's NSFont's systemFontSize()) as integer

-- Foundation strings through the bridge.
use framework "Foundation"

set bridgedString to current application's NSString's stringWithString:"ombrecht"
return (bridgedString's uppercaseString()) as text

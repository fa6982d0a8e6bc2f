set i to system info
set v to {system version of i, AppleScript version of i, physical memory of i}
try
	beep 2
end try
try
	say "x" using "v" speaking rate 200 without waiting until completion
end try
try
	set volume output volume 30 with output muted
	set s to output volume of (get volume settings)
end try
try
	set the clipboard to "abc"
	set c to {the clipboard as text, clipboard info for string}
end try
try
	open location "https://example.org"
end try
try
	summarize "a" in 1
end try
set volume to 5
return {v, volume, scripting components, localized string "K", class of (list disks)}

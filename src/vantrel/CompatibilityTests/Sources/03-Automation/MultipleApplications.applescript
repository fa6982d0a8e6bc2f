-- Talks to two applications in one run, each needing its own permission.
tell application "Finder"
	set diskName to name of startup disk
end tell
tell application "System Events"
	set processCount to count of processes
end tell
return {diskName, processCount}

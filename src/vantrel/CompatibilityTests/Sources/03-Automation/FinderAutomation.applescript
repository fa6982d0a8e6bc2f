-- Asks Finder for something, which needs permission to automate it.
tell application "Finder"
	return name of startup disk
end tell

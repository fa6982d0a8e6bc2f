-- Reads the user interface of the frontmost application, which needs Accessibility permission.
tell application "System Events"
	set frontApplication to first application process whose frontmost is true
	return name of frontApplication
end tell

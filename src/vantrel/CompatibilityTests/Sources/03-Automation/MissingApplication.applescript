-- Names an application that is not installed anywhere: the script must not compile.
tell application id "org.ombrecht.missing-application"
	return name
end tell

tell application "Nowhere"
  activate
end tell

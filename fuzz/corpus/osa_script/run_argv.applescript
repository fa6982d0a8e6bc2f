on run argv
  set progress total steps to 3
  repeat with a in argv
    log a
  end repeat
  delay 1
  return count argv
end run

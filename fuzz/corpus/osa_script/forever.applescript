repeat
  set x to 1
end repeat

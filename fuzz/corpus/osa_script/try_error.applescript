property p : 0
global g
set g to 1
try
  set p to p + (item 5 of {1, 2})
on error m number n from f to t
  set AppleScript's text item delimiters to ", "
  return {m, n, text items of "a, b"} as text
end try

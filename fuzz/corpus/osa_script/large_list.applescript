set L to {}
repeat with i from 1 to 1000
  set end of L to i
end repeat
return L

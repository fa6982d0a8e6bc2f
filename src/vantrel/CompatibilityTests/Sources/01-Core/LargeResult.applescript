-- A result of a thousand items comes back whole.
set numbers to {}
repeat with counter from 1 to 1000
	set end of numbers to counter
end repeat
return numbers

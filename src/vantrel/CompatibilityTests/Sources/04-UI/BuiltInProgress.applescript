-- Reports its progress in three steps while it runs.
set progress total steps to 3
set progress completed steps to 0
set progress description to "Built-in progress"
set progress additional description to "Starting…"
repeat with stepNumber from 1 to 3
	set progress additional description to "Step " & stepNumber & " of 3"
	delay 0.2
	set progress completed steps to stepNumber
end repeat
return "Built-in progress completed"

-- A property starts from its initial value on every run of a source script.
property runCount : 0

set runCount to runCount + 1
return runCount

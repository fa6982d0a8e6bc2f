-- Compiled into Artifacts/PersistentProperty.scpt: the stored property is never written back, so every
-- run returns 1.
property runCount : 0

set runCount to runCount + 1
return runCount

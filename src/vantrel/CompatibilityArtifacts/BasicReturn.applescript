-- Compiled into Artifacts/BasicReturn.scpt.
return "Hello from Ombrecht"

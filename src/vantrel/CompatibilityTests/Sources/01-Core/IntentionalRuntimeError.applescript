-- Fails on purpose while running: the error keeps its message, number and place in the source.
set subject to "Ombrecht"
error "Intentional " & subject & " runtime error"

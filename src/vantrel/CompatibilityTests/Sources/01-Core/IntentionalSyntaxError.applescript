-- Never compiles: the string on the last line is not closed.
set greeting to "Hello from Ombrecht

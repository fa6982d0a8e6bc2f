-- Text beyond ASCII, with a return and a line feed inside.
return "Café — 日本語 — مرحبًا" & return & "Second line" & linefeed & "Third line"

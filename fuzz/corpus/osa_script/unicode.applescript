set t to "Café — 日本語 — مرحبًا" & return & "Second line" & linefeed & "Third line"
return {paragraphs of t, words of t, characters 1 thru 4 of t}

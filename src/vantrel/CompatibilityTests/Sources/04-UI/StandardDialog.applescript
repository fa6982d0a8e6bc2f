-- Needs someone to answer the dialog.
set answer to display dialog "Ombrecht compatibility test: press OK." buttons {"Cancel", "OK"} default button "OK"
return button returned of answer

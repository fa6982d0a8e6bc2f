-- Needs someone to press Cancel: the run then ends with error -128.
display dialog "Ombrecht compatibility test: press Cancel." buttons {"Cancel", "OK"} cancel button "Cancel"
return "Not cancelled"

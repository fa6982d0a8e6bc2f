-- Waits long enough for someone to press Cancel; a run that is not cancelled ends after a minute.
delay 60
return "Not cancelled"

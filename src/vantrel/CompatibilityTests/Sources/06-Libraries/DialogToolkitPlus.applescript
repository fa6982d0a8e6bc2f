-- Needs the Dialog Toolkit Plus script library and someone to answer its dialog.
use AppleScript version "2.4"
use script "Dialog Toolkit Plus"
use scripting additions

set {theField, theTop} to create field "Ombrecht" placeholder text "Name" left inset 0 bottom 0 field width 300
set {buttonName, controlsResults} to display enhanced window "Ombrecht" acc view width 300 acc view height theTop acc view controls {theField} buttons {"Cancel", "OK"}
return buttonName

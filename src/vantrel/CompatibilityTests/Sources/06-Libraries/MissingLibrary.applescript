-- Uses a script library that is installed nowhere: the script must not compile.
use script "Ombrecht Missing Library Fixture"

return "The library was found."

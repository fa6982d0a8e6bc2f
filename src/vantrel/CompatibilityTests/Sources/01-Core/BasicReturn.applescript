-- The simplest run: a text comes back in its source form.
return "Hello from Ombrecht"

-- Built into Artifacts/BasicReturnApplet.app: runs and quits.
on run
	return "Hello from the Ombrecht applet"
end run

-- Built into Artifacts/AppletLifecycle.app as a stay-open applet: it idles until it is told to quit or
-- its run is stopped.
property idleCount : 0

on run
	set idleCount to 0
end run

on idle
	set idleCount to idleCount + 1
	return 1
end idle

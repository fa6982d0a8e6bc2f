-- Never ends by itself: only a time limit stops it.
set turns to 0
repeat
	set turns to turns + 1
end repeat

set L to {1, "b", {2, 3}}
set out to {}
repeat with x in L
	set end of out to x
	if contents of x = "b" then set contents of x to x & "!"
end repeat
set r to a reference to item 3 of L
set end of r to a reference to item 1 of L
set rec to {a:1}
set contents of (a reference to a of rec) to r
return {out, L as text, r, rec, x = r, {length, rest} of L, [1, [2]]}

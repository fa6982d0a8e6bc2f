on u(n)
	return {|1|:n, |2|:{n}}
end u
tell {1, 2, 3} to set k to {length, rest, reverse}
set d to (current date) as «class isot» as string
return {«class abcd», «constant ****wxyz», {|1|, |2|} of u(5), {10} - 2, k, text items of "abc", d}

considering case
  if "A" is not "a" and 2 ^ 3 ≥ 8 then return (7 div 2) & (7 mod 2) & ("3" + 4)
end considering

on greet(n)
  return "Hi " & n
end greet
return greet("x")

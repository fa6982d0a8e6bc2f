-- Every basic kind of value inside one record.
return {message:"Hello", integerValue:42, realValue:3.5, booleanValue:true, emptyValue:missing value, nestedValues:{"alpha", 2, false}}

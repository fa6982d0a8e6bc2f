-- A handler with a parameter, called from the implicit run handler.
on reportStatus(subject)
	return subject & " OK"
end reportStatus

return reportStatus("Handler")

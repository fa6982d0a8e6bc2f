-- Runs a shell command and returns what it printed.
return do shell script "printf '%s %s\\n' 'Shell command' 'OK'"

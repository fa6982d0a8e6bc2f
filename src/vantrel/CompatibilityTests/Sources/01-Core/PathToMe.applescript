-- The script knows the file it runs from.
return POSIX path of (path to me)

a=<n
Function(
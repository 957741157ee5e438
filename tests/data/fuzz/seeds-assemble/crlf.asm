; CR LF line ends, a lone CR and other white space
	.ORIG x3000
	LEA R0, S
	PUTS  
	HALT  
S	.STRINGZ "ab"
	.END
return "unterminated

-- Quorvel's language server for LC-3 sources in Neovim 0.8 and later,
-- where vim.lsp.start finds or starts the server for each buffer.
-- Put this file in ~/.config/nvim/plugin/ (or source it from init.lua).

vim.filetype.add({ extension = { asm = 'lc3' } })

vim.api.nvim_create_autocmd('FileType', {
  group = vim.api.nvim_create_augroup('quorvel_lsp', { clear = true }),
  pattern = 'lc3',
  callback = function(args)
    vim.lsp.start({
      name = 'quorvel',
      cmd = { vim.g.quorvel_cli or 'quorvel-cli', 'lsp' },
      root_dir = vim.fs.dirname(vim.api.nvim_buf_get_name(args.buf)),
    })
  end,
})
